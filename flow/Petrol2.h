#pragma once
// A second patrol mover, for levels that give two patrols their own component; it walks
// exactly like Petrol.
#include "flow/Petrol.h"

namespace flow {

class Petrol2 : public Petrol {
public:
    static void describe(pf::ClassBuilder<Petrol2>&) {}
};

}  // namespace flow
