#include "flow/Petrol2.h"

namespace flow {

PF_COMPONENT_BASE(Petrol2, Petrol)

}  // namespace flow
