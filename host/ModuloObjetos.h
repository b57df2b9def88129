#pragma once
// The objects of one load of the module, held from VLuLoadDll to
// VLuUnLoadDll: the two data modules, the main form, the progress window
// and what the form is handed (the translation service, the general
// library's error report, the notes window); while they live, the shared
// process-state display (UEstProc) refreshes on a Qt timer, the errors of
// the controls' own handlers go to the main form's error display and the
// calculation module's own generation shows its process information window
// over the main form. The constructor creates them and the destructor frees
// them in the order the unload needs (notes window, error report, progress
// window; main form closed, so its close handling runs, then freed; general
// library; calculation module; translation service).
//
// The general library is created before the calculation module because the
// latter keeps a reference to it from its construction on. A constructor
// that raises lets its exception through, with everything made before it
// freed again.

#include <memory>

class IFormaNotas;
class IFormaTraductor;
class IRptErrores;
class QWidget;
class TDtmGnLibre;
class TDtmNmQolba;
class TFrmNmQolba;

namespace host {

// The report's main form TFrmNmQolba, named "FrmNmQolba"; it reads the
// session from lib::VariablesSesion::Modulo() and logs in when first shown.
// The translation service reaches it through `translator`.
std::unique_ptr<TFrmNmQolba> MakeMainForm(TDtmNmQolba& dtmNmQolba, TDtmGnLibre& dtmGnLibre,
                                          IFormaTraductor& translator);
// The progress window TFrmProgress, hidden, named "FrmProgress".
std::unique_ptr<QWidget> MakeProgressForm();

class ModuloObjetos {
public:
    ModuloObjetos();
    ~ModuloObjetos();
    ModuloObjetos(const ModuloObjetos&) = delete;
    ModuloObjetos& operator=(const ModuloObjetos&) = delete;

    TDtmNmQolba& DtmNmQolba() { return *dtmNmQolba_; }
    TDtmGnLibre& DtmGnLibre() { return *dtmGnLibre_; }
    QWidget& FrmNmQolba();
    QWidget& FrmProgress() { return *frmProgress_; }

private:
    std::unique_ptr<IFormaTraductor> translator_;
    std::unique_ptr<TDtmGnLibre> dtmGnLibre_;
    std::unique_ptr<TDtmNmQolba> dtmNmQolba_;
    std::unique_ptr<TFrmNmQolba> frmNmQolba_;
    std::unique_ptr<QWidget> frmProgress_;
    std::unique_ptr<IRptErrores> errorReport_;  // the general library's error report, over the main form
    std::unique_ptr<IFormaNotas> notes_;        // the notes window of the form's notes button, on its connection
};

}  // namespace host
