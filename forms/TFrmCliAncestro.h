#pragma once
// The ancestor of the client forms: the generic remote call, the language
// set-up, layout services (tabs of a page control, centring, enabling whole
// control trees), the one-question option dialog "dlgInputSelect", safe
// reading of variant arrays and the export registration.
//
// The form owns nothing here but its export list; the translator is not
// owned and may be absent (the forms then keep their own texts). The remote
// call never raises (result 1 and the error text instead), nor does the
// language set-up; the layout services raise nothing.

#include "services/qt/FormaTraductor.h"
#include "forms/TVDatasetToExportList.h"

#include "data/SDCOMConnection.h"
#include "platform/TClientDataSet.h"
#include "platform/Variant.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QTabWidget;

class TFrmCliAncestro : public QWidget {
    Q_OBJECT

public:
    explicit TFrmCliAncestro(QWidget* parent = nullptr);
    ~TFrmCliAncestro() override;

    // Generic(FunctionName + pDataIn...); the output without its error element.
    static int32_t ExecRemoteFunctionTS(data::SDCOMConnection& DCOMConn, const std::string& FunctionName,
                                        const plat::Variant& pDataIn, plat::Variant& pDataOut,
                                        std::string& pStError);
    int32_t ExecRemoteFunction(data::SDCOMConnection& DCOMConn, const std::string& FunctionName,
                               const plat::Variant& pDataIn, plat::Variant& pDataOut, std::string& pStError)
    {
        return ExecRemoteFunctionTS(DCOMConn, FunctionName, pDataIn, pDataOut, pStError);
    }

    // The language of the user (or of the company) through pCdsTemporal,
    // a dataset on a provider that accepts statements.
    void InicLanguage(plat::TClientDataSet* pCdsTemporal, const std::string& gStCodiUsua, const std::string& gStNombProg);
    void InicLanguage(plat::TClientDataSet* pCdsTemporal, int16_t gSmCodEmpr, const std::string& gStNombProg);
    void Traducir(QObject& aForm);
    IFormaTraductor* Traductor = nullptr;  // not owned; null: no translation

    // Only the active page's tab shows when both switches are on; an index
    // outside the pages keeps the active page.
    static void SetPageControlTab(QTabWidget& aPageControl, int aPageIndex, bool ActivePageTabVisible, bool HideTabs);
    static void CenterControl(QWidget& aControl, const QWidget& aParent, bool doVertical = false);
    // Enables or disables the control and its children; an invalid colour leaves the colour alone.
    static void PropagateEnable(QWidget& pControl, bool Value, const QColor& aClEnabled = {},
                                const QColor& aClDisabled = {});
    static void PropagateEnable(const std::vector<QWidget*>& pControls, bool Value, const QColor& aClEnabled = {},
                                const QColor& aClDisabled = {});

    // The selected option's index; -1 when cancelled.
    int InputOptionSelect(const std::string& caption, const std::vector<std::string>& options,
                          const std::string& prompt = {}, int defaultIndex = -1);
    // The dialog InputOptionSelect shows, laid out and not yet shown.
    static std::unique_ptr<QDialog> CrearDlgInputSelect(QWidget* owner, const std::string& caption,
                                                        const std::vector<std::string>& options,
                                                        const std::string& prompt, int defaultIndex);

    static std::string CopyFromTo(const std::string& S, const std::string& A, const std::string& B, bool IncludeAB);
    static plat::Variant ValOfVarArray(const plat::Variant& Value, int ValIndex,
                                       const plat::Variant& DefaultValue = plat::Variant());

    void ExportarConDetalle_Agregar(plat::TClientDataSet& aDataSet, const std::string& aTitulo,
                                    std::function<void()> aOnBeforeExport = {});
    void ExportarConDetalle_Eliminar(plat::TClientDataSet& aDataSet);
    // Null before the first registration.
    static TVDatasetToExportList* ListaExportar();

private:
    void inicLanguage(plat::TClientDataSet& ds, const std::string& sentencia, const std::string& parametro,
                      const plat::Variant& valor, const std::string& programa);
};
