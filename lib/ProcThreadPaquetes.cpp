/*
 * Loads XML data packets into client datasets and copies rows between datasets by field name.
 * CopiarRegistros walks the source and, for each row, appends to the destination, lets
 * CopiarRegistro fill the fields and posts. CopiarRegistro called on its own leaves the row
 * unposted, in edit or insert state. Excluded field names are compared trimmed and without regard
 * to case.
 */
#include "lib/ProcThreadPaquetes.h"

#include "data/SClientDataSet.h"

#include "platform/DataPacket.h"
#include "platform/DisabledControls.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/TField.h"

#include <algorithm>

namespace lib {

namespace {

bool StartsWithXml(std::string_view text)
{
    return text.substr(0, 5) == "<?xml";
}

bool IsExcluded(const std::vector<std::string>& excluded, const std::string& name)
{
    const std::string trimmed = plat::Trim(name);
    return std::any_of(excluded.begin(), excluded.end(),
                       [&trimmed](const std::string& e) { return plat::AnsiSameText(plat::Trim(e), trimmed); });
}

bool IsBlob(plat::TFieldType type)
{
    return type == plat::ftBlob;
}

}  // namespace

void CargarPaqueteCds(plat::TClientDataSet& Cds, const std::string& Source)
{
    // A dataset bound to a server or a provider is left untouched: both checks return before
    // anything is closed or cleared.
    if (const auto* remote = dynamic_cast<const data::SClientDataSet*>(&Cds); remote && remote->RemoteServer)
        return;
    if (!Cds.ProviderName().empty())
        return;
    if (Cds.Active())
        Cds.Close();
    // Cleared while closed, so the field definitions of an earlier packet do not mix with those of
    // the new one.
    Cds.FieldDefs().Clear();
    const std::string_view packet = plat::TrimView(Source);  // a slice's packet runs to megabytes
    if (packet.empty()) {
        // Without fields of its own there is nothing to create: it stays closed.
        if (Cds.FieldCount() > 0)
            Cds.CreateDataSet();
        return;
    }
    // A packet from the server is text; text that names a file is not loaded from it.
    if (!StartsWithXml(packet))
        throw plat::EDatabaseError("El resultado recibido no es un paquete de datos XML");
    plat::LoadDataPacket(Cds, packet);
}

void CopiarRegistros(plat::TClientDataSet& Destino, plat::TClientDataSet& Origen,
                     const std::vector<std::string>& Excluidos)
{
    if (!Origen.Active() || Origen.IsEmpty())
        return;
    // An unfinished edit in the destination is discarded, so that only complete source rows are
    // posted below.
    if (Destino.State() == plat::dsEdit || Destino.State() == plat::dsInsert)
        Destino.Cancel();
    const plat::DisabledControls targetGuard(Destino);
    const plat::DisabledControls sourceGuard(Origen);
    // Taken before First moves the source; the row is restored at the end only if the bookmark is
    // still valid.
    const plat::TBookmark where = Origen.GetBookmark();
    for (Origen.First(); !Origen.Eof(); Origen.Next()) {
        Destino.Append();
        // Append has already put the destination in insert state, so CopiarRegistro fills the new
        // row instead of editing an existing one.
        CopiarRegistro(Destino, Origen, Excluidos);
        Destino.Post();
    }
    Destino.First();
    if (Origen.BookmarkValid(where))
        Origen.GotoBookmark(where);
}

void CopiarRegistro(plat::TClientDataSet& Destino, const plat::TClientDataSet& Origen,
                    const std::vector<std::string>& Excluidos)
{
    if (!Origen.Active() || Origen.IsEmpty())
        return;
    if (Destino.State() != plat::dsEdit && Destino.State() != plat::dsInsert) {
        // A destination that is only browsing gets its first row when empty; otherwise its current
        // row is overwritten.
        if (Destino.IsEmpty())
            Destino.Append();
        else
            Destino.Edit();
    }
    // The destination's fields drive the loop: source fields without a namesake are ignored, and
    // destination fields without one keep their value.
    for (int i = 0; i < Destino.FieldCount(); ++i) {
        plat::TField& target = Destino.Fields(i);
        if (IsExcluded(Excluidos, target.FieldName()))
            continue;
        const plat::TField* source = Origen.FindField(target.FieldName());
        if (!source)
            continue;
        if (IsBlob(target.DataType())) {
            try {
                target.SetAsString(source->AsString());
            } catch (const std::exception&) {
                // A blob that does not copy leaves the rest of the row intact.
            }
            continue;
        }
        const plat::Variant value = source->AsVariant();
        // Only a differing value is assigned, so a field that already matches is not written
        // again.
        if (!target.AsVariant().Identical(value))
            target.SetAsVariant(value);
    }
}

char PrimerCaracter(const plat::TField& Field)
{
    const std::string text = plat::UpperCase(plat::Trim(Field.AsString()));
    return text.empty() ? '\0' : text[0];
}

}  // namespace lib
