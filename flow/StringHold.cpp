#include "flow/StringHold.h"

namespace flow {
PF_COMPONENT(StringHold)
}  // namespace flow
