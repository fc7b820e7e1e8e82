// Until the processing information module defines it.
#include "procinfo.h"

ProcessingInfo processing_info;
