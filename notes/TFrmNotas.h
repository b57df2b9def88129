#pragma once
// The notes window: the notes of a form, or of one record of it, with
// their alerts, lines, free text and attached files, on the notes tables
// through the application server (TNotasDatos holds the rules; this class
// binds the controls of TFrmNotas.ui to its datasets).
//
// It lives for one call: the caller creates it, calls one public operation
// and frees it. Every operation gives the window the connection first; the
// connection is not owned and must outlive the window. PGenerarNotas,
// PGenerarNotaUnica and PVerNota show it modally and close the notes
// afterwards; PExistenNotas shows nothing. Errors of the user's actions go
// to AtraparErrores; the operations raise what the server raises.

#include "notes/TNotasDatos.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class TFrmNotas;
}
class TDataSource;

class TFrmNotas : public QDialog {

public:
    explicit TFrmNotas(QWidget* parent = nullptr);
    ~TFrmNotas() override;

    void AsignarServidor(data::SDCOMConnection* pDCServidor);

    void PGenerarNotas(QObject* pOwner, data::SDCOMConnection* pDCServidor, const std::string& pCodigoUsuario,
                       const std::string& pNombreForma, const std::string& pTituloForma,
                       const std::string& pNombreCampo, const std::string& pTituloCampo,
                       const std::string& pTemaCampo);
    void PGenerarNotaUnica(QObject* pOwner, data::SDCOMConnection* pDCServidor, const std::string& pCodigoUsuario,
                           const std::string& pNombreForma, const std::string& pTituloForma,
                           const std::string& pNombreCampo, const std::string& pTituloCampo,
                           const std::string& pTemaCampo, int32_t pRmtNota);
    bool PExistenNotas(QObject* pOwner, data::SDCOMConnection* pDCServidor, const std::string& pCodigoUsuario,
                       const std::string& pNombreForma, const std::string& pNombreCampo,
                       const std::string& pTemaCampo, const std::string& pAliasName);
    // "S" when a note was saved or deleted while the window was shown.
    std::string PVerNota(QObject* pOwner, data::SDCOMConnection* pDCServidor, const std::string& pCodUsua,
                         const std::string& pStForNota, int32_t pInRmtNota);

    TNotasDatos& Datos() { return datos_; }

    // The window currently in use (nullptr when none).
    static TFrmNotas* FrmNotas;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    void enlazarControles();
    void apuntarA(data::SDCOMConnection* servidor, const std::string& usuario, const std::string& forma,
                  const std::string& campo, const std::string& tema);
    void prepararEstado(const std::string& usuario);
    void mostrarModal();
    void SpdBttnGrillaClick();
    void SpeedButton1Click();
    void DBChckBxAlertaClick();
    void DBGrid2EditButtonClick();
    void BitBtnAbrirClick();
    void llenarUsuarios();
    void columnasNotas();

    std::unique_ptr<Ui::TFrmNotas> ui_;
    TNotasDatos datos_;
    TDataSource* DtSNotas = nullptr;
    TDataSource* DtSNfile = nullptr;
};
