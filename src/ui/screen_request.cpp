#include "screen_request.h"

#include <cstring>

#include "data/seal.h"
#include "pnl/usr_data.h"
#include "pnl/usr_data_forms.h"

namespace {

// The text of `field` into `out`, a field of the request as wide as it.
template <std::size_t N>
void take(char (&out)[N], const PanelField* field) {
    std::strncpy(out, field->buffer, N - 1);
    out[N - 1] = '\0';
}

}  // namespace

void screen_request(TransferRequest* request) {
    take(request->password, usr_field(PASSWD));
    take(request->file_name, usr_field(FILENAME));
    take(request->reporting_date, usr_form_field(REDDATE));
    take(request->refetch_choice, usr_form_field(REGET));
}

void screen_forget_secrets() {
    for (PanelField* field :
         {usr_field(PASSWD), usr_form_field(SEAL_SIGKEYP2), usr_form_field(SEAL_SIGKEYCD)}) {
        seal_wipe(field->buffer, static_cast<std::size_t>(field->width), ' ');
    }
}
