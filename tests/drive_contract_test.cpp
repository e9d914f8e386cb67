// The host files' contract against the tests' in-memory host.
#include "host_files_contract.h"
#include "support/host_grounds.h"

namespace deadkeys::contract {

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, HostFilesContract, MemoryGround);

}  // namespace deadkeys::contract
