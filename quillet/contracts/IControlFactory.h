#pragma once
// Makes the objects the control drives only through their contracts: the
// adapter of a run and the video window. The control owns what it gets.
#include <memory>

#include "IAdapter.h"
#include "IVideoWindow.h"
#include "Parameter.h"

enum enAdapterKind { ADAPTER_HIK = 0, ADAPTER_DAHUA = 1, ADAPTER_VOD = 2 };

class IControlFactory {
public:
    virtual ~IControlFactory() {}

    // A new adapter reading params and posting to notifyWnd; null when this
    // kind is not available.
    virtual std::unique_ptr<IAdapter> CreateAdapter(enAdapterKind kind, Parameter* params, HWND notifyWnd) = 0;
    // A new, not yet created video window; null when none is available.
    virtual std::unique_ptr<IVideoWindow> CreateVideoWindow() = 0;

    // Opens the process's audio output for the adapters' sound (once; later
    // calls answer at once); false when there is no audio device.
    virtual bool OpenSoundOutput() { return false; }

    // The factory of the real adapters and video window.
    static std::unique_ptr<IControlFactory> CreateDefault();
};
