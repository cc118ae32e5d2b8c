#pragma once

namespace haccp {

// Registers the HACCP screen's opener with the core screen registry.
void register_screens();

}  // namespace haccp
