#include "flow/wpgroup.h"

namespace flow {
PF_COMPONENT(wpgroup)
}  // namespace flow
