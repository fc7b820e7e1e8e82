#include "screen_request.h"

#include <cstring>

#include "data/seal.h"
#include "pnl/usr_data.h"
#include "pnl/usr_data_forms.h"

void screen_request(TransferRequest* request) {
    std::memcpy(request->password, usr_field(PASSWD)->buffer, sizeof request->password);
    std::memcpy(request->file_name, usr_field(FILENAME)->buffer, sizeof request->file_name);
}

void screen_forget_secrets() {
    for (PanelField* field :
         {usr_field(PASSWD), usr_form_field(SEAL_SIGKEYP2), usr_form_field(SEAL_SIGKEYCD)}) {
        seal_wipe(field->buffer, static_cast<std::size_t>(field->width), ' ');
    }
}
