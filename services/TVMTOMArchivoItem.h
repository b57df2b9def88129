#pragma once
// One attachment as the service lists it (ViewListOfAttachments).

#include <cstdint>
#include <string>

namespace services {

struct TVMTOMArchivoItem {
    int32_t CodEmpr = 0;
    int32_t RadCont = 0;  // the attachment's record key
    int32_t AdjCont = 0;  // its sequence within the record
    std::string AdjNomb;  // file name
    int32_t TipDocu = 0;  // document type
    std::string AdjGuid;  // identifier
    std::string UplIntf;
};

}  // namespace services
