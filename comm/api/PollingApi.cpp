// Exports of the polling cycle.
#include "api/Library.h"

using namespace tavrin;

extern "C" {

TAVRIN_API int32_t TAVRIN_CALL UpdateData(void)
{
    return api::Enter([&] { return api::Comm().UpdateData(); });
}

TAVRIN_API int32_t TAVRIN_CALL DataReady(uint16_t index)
{
    return api::Enter([&] { return api::Comm().DataReady(index); });
}

}  // extern "C"
