#include "IControlFactory.h"

namespace {
// Hands out the real adapters and video window as they become available;
// until then every request answers "not available" and the control reports
// the start as failed.
class DefaultControlFactory : public IControlFactory {
public:
    std::unique_ptr<IAdapter> CreateAdapter(enAdapterKind, Parameter*, HWND) override { return nullptr; }
    std::unique_ptr<IVideoWindow> CreateVideoWindow() override { return nullptr; }
};
}  // namespace

std::unique_ptr<IControlFactory> IControlFactory::CreateDefault() {
    return std::make_unique<DefaultControlFactory>();
}
