#pragma once
// The XML data packet, both ways: a dataset's fields and rows as the text
// that travels between the application server and the module, and back.
//
// Reading is strict and all-or-nothing: a packet that is not well formed,
// names an unknown field type, nests datasets or holds a value that does
// not fit its field raises EDatabaseError with a Spanish message, and the
// dataset is left empty and closed with the field definitions it had
// before. Whatever the text, the reader never reads past it.

#include "platform/DeltaRow.h"
#include "platform/TFieldDefs.h"

#include <string>
#include <string_view>
#include <vector>

namespace plat {

class TClientDataSet;

// Replaces the dataset's rows with the packet's and opens it (an open
// dataset is closed first).
// - Without persistent fields the dataset takes exactly the packet's
//   fields (FieldDefs are replaced) and PRIMARY_KEY marks them pfInKey.
// - With persistent fields the packet's fields are matched by name without
//   regard to case: a packet field the dataset lacks is skipped, a dataset
//   field the packet lacks stays null. A packet field whose type does not
//   convert losslessly into its namesake (r8 into Integer, say) is refused;
//   widening ones (i2 into Integer, date into DateTime) are accepted.
// The XML declaration is optional. RowState attributes are ignored: a delta
// loads as plain rows.
void LoadDataPacket(TClientDataSet& ds, std::string_view xml);

// Every stored row in insertion order (filter and index ignored, an
// unposted edit left out), PARAMS with PRIMARY_KEY (fields flagged
// pfInKey) and DEFAULT_ORDER (the current index, when it has no descending
// fields). One line, UTF-8. Raises EDatabaseError for a closed dataset.
std::string SaveDataPacket(const TClientDataSet& ds);

// The change log (TClientDataSet::Delta) as a delta packet: each ROW with
// its RowState, CHANGE_LOG and DATASET_DELTA in PARAMS. In a modified row
// an absent attribute is an unchanged value; NullFields lists the numbers
// (from 1) of the fields changed to null.
std::string SaveDeltaPacket(const TClientDataSet& ds);

// A delta packet as the server applies it. Values are typed after their
// field, as TField::AsVariant types them; see DeltaRow for Empty and Null.
struct DeltaPacket {
    TFieldDefs fields;
    std::vector<DeltaRow> rows;
    std::vector<int> primaryKey;  // field indexes from 0
    std::vector<int> changeLog;   // the packet's triples as they stand (rows from 1)
};

// Refuses a row without a valid RowState (1, 2, 4 or 8; the detail flag 64
// is dropped) besides everything LoadDataPacket refuses.
DeltaPacket ReadDeltaPacket(std::string_view xml);

}  // namespace plat
