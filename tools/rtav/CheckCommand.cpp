// `rtav check`: the structural checker over a whole recording.
#include "Commands.h"
#include "Library.h"

namespace rtavtool {

int RunCheck(const std::string&)
{
    throw ToolError("checking is not available in this build: the structural checker is not built yet");
}

}  // namespace rtavtool
