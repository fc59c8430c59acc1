#include "HostParameters.h"

#include "AnsiText.h"
#include "CQuilletCtrl.h"

namespace bench {

void PushParameters(CQuilletCtrl& ctrl, const std::vector<std::pair<std::string, std::string>>& parameters) {
    for (const auto& [key, value] : parameters) {
        BSTR k = AnsiToBstr(key), v = AnsiToBstr(value);
        ctrl.PushParameter(k, v);
        SysFreeString(k);
        SysFreeString(v);
    }
}

}  // namespace bench
