#include "core/windows.h"

namespace core {

Windows& windows() {
    static Windows table;
    return table;
}

}  // namespace core
