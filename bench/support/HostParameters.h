#pragma once
// The host's parameters pushed into the control as BSTRs, the way a
// container does; on the control's thread.
#include <string>
#include <utility>
#include <vector>

class CQuilletCtrl;

namespace bench {

void PushParameters(CQuilletCtrl& ctrl, const std::vector<std::pair<std::string, std::string>>& parameters);

}  // namespace bench
