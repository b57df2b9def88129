/*
 * Fills an information window in two stages: PGn_Acercade only stores the texts, and showing the
 * window copies them to the labels together with fresh memory and disk readings. The values must
 * therefore be stored before the window is shown.
 */
#include "forms/TFrmGnAcerc.h"

#include "forms/CentrarVentana.h"
#include "forms/EstadoEstacion.h"
#include "forms/VersionModulo.h"
#include "platform/StrUtils.h"
#include "ui_TFrmGnAcerc.h"

#include <QShowEvent>
#include <QStyle>

#include <dlfcn.h>

namespace {

QString Q(const std::string& texto) { return QString::fromStdString(texto); }

}  // namespace

TFrmGnAcerc::TFrmGnAcerc(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmGnAcerc>())
{
    ui->setupUi(this);
    setModal(true);
    setFixedSize(357, 424);
    // The logo: a standard icon stands in for the suite's bitmap.
    ui->ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
    ui->LblVersionModulo->setText(QStringLiteral("Nivel de Endeudamiento, versión %1").arg(VARUNO_VERSION_MODULO));
    connect(ui->OkButton, &QPushButton::clicked, this, &QDialog::accept);
    CentrarVentana(*this);
}

TFrmGnAcerc::~TFrmGnAcerc() = default;

void TFrmGnAcerc::PGn_Acercade(const std::string& pApplicationName, const std::string& pFileName,
                               const std::string& pFechaCliente, const std::string& pVersionCliente,
                               const std::string& pFechaServidor, const std::string& pVersionServidor)
{
    FApplicationName = pApplicationName;
    FFileName = pFileName;
    FFechaCliente = pFechaCliente;
    FVersionCliente = pVersionCliente;
    FFechaServidor = pFechaServidor;
    FVersionServidor = pVersionServidor;
}

void TFrmGnAcerc::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show made by the program refreshes the labels; one from the window system, such as a
    // restore, does not.
    if (!event->spontaneous())
        FormShow();
}

void TFrmGnAcerc::FormShow()
{
    const EstadoMemoria memoria = LeerMemoria(RutaMemInfo);
    ui->LblMemoriaTotal->setText(Q(TextoMemoriaTotal(memoria.TotalKb)));
    ui->LblMemoriaUsada->setText(Q(TextoCargaMemoria(memoria.Carga)));
    ui->lblLibre->setText(Q(TextoDiscoLibre(DiscoLibreMb(RutaDisco))));
    // The file name decides for both labels: when it is empty, the stored application name is not
    // used, the caption label keeps its text and the path of this module is shown.
    if (!FFileName.empty()) {
        ui->LblCaption->setText(Q(TituloSinPrefijo(FApplicationName)));
        ui->lblArchivo->setText(Q(FFileName));
    } else {
        ui->lblArchivo->setText(Q(RutaModulo()));
    }
    ui->LblFechaCliente->setText(Q(FFechaCliente));
    ui->LblFechaServidor->setText(Q(FFechaServidor));
    ui->nVersionCliente->setText(Q(FVersionCliente));
    ui->nVersionServidor->setText(Q(FVersionServidor));
}

std::string TFrmGnAcerc::TituloSinPrefijo(const std::string& pApplicationName)
{
    // The last hyphen counts, even one inside a name: "A - B-C" gives "C". Without a hyphen the
    // whole name is kept, and "A -" gives an empty title.
    const std::size_t guion = pApplicationName.rfind('-');
    return plat::Trim(guion == std::string::npos ? pApplicationName : pApplicationName.substr(guion + 1));
}

std::string TFrmGnAcerc::RutaModulo()
{
    static const char ancla = 0;  // any object of this module tells dladdr which file it is
    Dl_info info{};
    // dladdr returns 0 on failure, not on success; the path is then empty.
    if (::dladdr(&ancla, &info) == 0 || info.dli_fname == nullptr)
        return {};
    // The text is for display: with its case changed, the path may not open the file on a
    // case-sensitive file system.
    return plat::AnsiLowerCase(info.dli_fname);
}
