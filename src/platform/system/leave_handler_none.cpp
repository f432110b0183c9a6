// On the desktop the game always leaves through its own exit; the handler is never run.
#include "platform/leave_handler.h"

void SetLeaveHandler(void (* /*handler*/)()) {}
