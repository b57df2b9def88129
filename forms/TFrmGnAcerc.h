#pragma once
// "Acerca de Varuno HCM": the modal window the report form opens from its
// logo. It shows what is running (title, file, client and server versions
// and dates, the module's own version) and the workstation's memory and
// disk state, read when it is shown. The caller stores the values with
// PGn_Acercade, shows it modally and frees it. Nothing in it raises.

#include <QDialog>

#include <memory>
#include <string>

class QShowEvent;

namespace Ui {
class TFrmGnAcerc;
}

class TFrmGnAcerc : public QDialog {
    Q_OBJECT

public:
    explicit TFrmGnAcerc(QWidget* parent = nullptr);
    ~TFrmGnAcerc() override;

    void PGn_Acercade(const std::string& pApplicationName, const std::string& pFileName,
                      const std::string& pFechaCliente, const std::string& pVersionCliente,
                      const std::string& pFechaServidor, const std::string& pVersionServidor);

    void FormShow();

    // Where the memory and disk state come from; tests point them elsewhere.
    std::string RutaMemInfo = "/proc/meminfo";
    std::string RutaDisco = ".";  // the current drive

    // "Nivel de Endeudamiento - NmQolba" -> "NmQolba": the part after the last "-", trimmed.
    static std::string TituloSinPrefijo(const std::string& pApplicationName);
    // The file of the module that holds this code, lower case.
    static std::string RutaModulo();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFrmGnAcerc> ui;
    std::string FApplicationName;
    std::string FFileName;
    std::string FVersionCliente;
    std::string FFechaCliente;
    std::string FVersionServidor;
    std::string FFechaServidor;
};
