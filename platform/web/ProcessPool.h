#pragma once

namespace platform {

// The web-content process pool: newer web views whose configurations name one pool share their
// web content processes. Compared by identity.
class ProcessPool {};

}  // namespace platform
