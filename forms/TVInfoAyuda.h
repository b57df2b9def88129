#pragma once
// Help links on a form's labels: a linked label shows a hand cursor, turns
// blue under the mouse, and a click opens the web page, library or program
// that explains or maintains the value next to it, with the current
// record's key as a condition. The report form links two labels, with
// program paths the application server gives it.
//
// The component owns its links and its opener (TAbridorAyudaSistema by
// default); the labels and datasets are the form's. The label's focus
// control (the data-aware control beside it) is reached through
// CampoEnfoque: the field it shows, whose dataset also serves the key
// mappings. Failures of a click (no path for the label, the parameters
// library missing for a web page, a malformed address parameter, a program
// that cannot start) raise plat::Exception from InfoClick;
// a click of the mouse hands them to OnError (a message box by default).
// User-interface thread only.

#include "forms/IAbridorAyuda.h"
#include "forms/TInfoAyudaControls.h"

#include <QObject>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class QLabel;

namespace plat {
class TField;
class Variant;
}  // namespace plat

class TVInfoAyuda : public QObject {
    Q_OBJECT

public:
    explicit TVInfoAyuda(QObject* owner = nullptr, std::unique_ptr<IAbridorAyuda> abridor = nullptr);
    ~TVInfoAyuda() override;

    // Relinks: earlier links go first; then, only when the counts agree,
    // every object that is exactly a QLabel gets the target at its position.
    void AsignarEventosMouseDown(const std::vector<QObject*>& pLabels, const plat::Variant& pTargets);
    // The same with targets [path, parameters]; a target whose path is null is skipped.
    void AsignarEventosMouseDownDLL(const std::vector<QObject*>& pLabels, uintptr_t pHandleTareas,
                                    const plat::Variant& pTargets);
    std::unique_ptr<TInfoAyudaControls> GenerarInfoLabels(QLabel* pLabel, const std::string& pPath,
                                                          const std::string& pParametros, uintptr_t pHandleTareas);
    void AsignarEventosMouseControls();
    // pStringCampos (columns) and pStringLlaves (fields), ";"-separated, in
    // step: "COL,FIELD;..." kept for the label. Only for an exact QLabel.
    void CrearLlavesInformacion(const std::string& pStringCampos, const std::string& pStringLlaves,
                                QObject* PLblInfo);

    // What a click on a linked label does.
    void InfoClick(QLabel& label);
    // The condition of a label's key mapping over its focus control's dataset.
    std::string CondicionLlaves(QLabel& label) const;

    // The field of the label's focus control; nullptr when it has none.
    std::function<plat::TField*(QLabel&)> CampoEnfoque;
    // The session's company, for a page whose dataset has no COD_EMPR.
    std::function<int16_t()> EmpresaSesion;
    // Where a failed click of the mouse goes.
    std::function<void(const std::exception&)> OnError;

    const std::vector<std::unique_ptr<TInfoAyudaControls>>& Controles() const { return FListaObjetosControls; }
    std::string Llaves(const QLabel& label) const;  // "" without a mapping

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    struct Llave {
        QPointer<QLabel> Label;
        std::string Pares;
    };

    void LimpiarControles();
    void InfoMouseEnter(QLabel& label);
    void InfoMouseLeave(QLabel& label);
    std::string condicion(QLabel& label) const;
    std::string condicionCampo(QLabel& label) const;
    void abrirWeb(const TInfoAyudaControls& entrada, QLabel& label, const std::string& condicion);
    void abrirPrograma(const TInfoAyudaControls& entrada, const std::string& condicion);
    const TInfoAyudaControls* entradaDe(const QLabel& label) const;

    std::unique_ptr<IAbridorAyuda> FAbridor;
    std::vector<std::unique_ptr<TInfoAyudaControls>> FListaObjetosControls;
    std::vector<Llave> ListaObjetosLLaves;
};
