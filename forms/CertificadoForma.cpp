/*
 * Issues a capacity certificate and shows it. Expedir asks for the instalment, parses it, has the
 * certificate issued, reads it back by number and builds the document from that. PedirCuota and
 * Mostrar, when set, replace the two dialogs.
 */
#include "forms/CertificadoForma.h"

#include "calc/CuotaSolicitada.h"
#include "data/SClientDataSet.h"
#include "modulereports/CertificadoReporte.h"
#include "report/qt/ReportPreview.h"

#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"

#include <QInputDialog>

std::optional<int32_t> CertificadoForma::Expedir(CertificadoCapacidad::Solicitud solicitud, QWidget* sobre)
{
    std::optional<std::string> cuota;
    if (PedirCuota) {
        cuota = PedirCuota(sobre);
    } else {
        bool aceptada = false;
        const QString texto = QInputDialog::getText(
            sobre, QStringLiteral("Certificado de capacidad"),
            QStringLiteral("Cuota mensual solicitada (déjela vacía para certificar solo la capacidad):"),
            QLineEdit::Normal, QString(), &aceptada);
        // An accepted empty answer becomes an empty text, distinct from the nullopt that means
        // cancelled.
        if (aceptada)
            cuota = texto.toStdString();
    }
    if (!cuota)
        return std::nullopt;
    // Parsed before Emitir, so a bad instalment throws with nothing issued. A blank answer leaves
    // solicitud.cuota as the caller passed it.
    if (!plat::Trim(*cuota).empty())
        solicitud.cuota = CuotaSolicitada::LeerCentavos(*cuota, plat::CurrentFormatSettings());

    const int32_t numero = CertificadoCapacidad::Emitir(conexion_, solicitud);
    data::SClientDataSet certificado("CdsNmCerti");
    CertificadoCapacidad::Leer(conexion_, numero, certificado);
    rpt::PreparedReport documento = rpt::PrepararCertificado(certificado, empresa_);
    if (Mostrar) {
        Mostrar(std::move(documento), sobre);
    } else {
        rpt::ReportPreview preview(std::move(documento), sobre);
        preview.exec();
    }
    return numero;
}
