#include "DahuaAdapter.h"
#include "HikAdapter.h"
#include "IControlFactory.h"
#include "QuilletWnd.h"
#include "SoundOutput.h"
#include "VodAdapter.h"

namespace {
// Hands out the real video window and the adapters as they become
// available; until then an adapter request answers "not available" and the
// control reports the start as failed.
class DefaultControlFactory : public IControlFactory {
public:
    std::unique_ptr<IAdapter> CreateAdapter(enAdapterKind kind, Parameter* params, HWND notifyWnd) override {
        if (kind == ADAPTER_VOD) return std::make_unique<VodAdapter>(params, notifyWnd);
        if (kind == ADAPTER_DAHUA) return std::make_unique<DahuaAdapter>(params, notifyWnd);
        if (kind == ADAPTER_HIK) return std::make_unique<HikAdapter>(params, notifyWnd);
        return nullptr;
    }
    std::unique_ptr<IVideoWindow> CreateVideoWindow() override { return std::make_unique<QuilletWnd>(); }
    bool OpenSoundOutput() override { return SoundOutput::Shared().Open(); }
};
}  // namespace

std::unique_ptr<IControlFactory> IControlFactory::CreateDefault() { return std::make_unique<DefaultControlFactory>(); }
