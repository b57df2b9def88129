#pragma once
// The notes button: a flat 28 x 28 button whose glyph tells whether notes
// exist ("NOTASB") or not ("NOTAS"). A click opens the notes window for the
// form (Campo empty) or for the current record of DataSet, keyed by the
// value of its field Campo; in record-level mode the glyph follows every
// scroll and save of the dataset.
//
// The button owns neither the dataset nor the connection; both must
// outlive it (or be replaced first). Setting DataSet installs the button's
// after-scroll and after-post handlers, which call the ones they replace
// first. A click raises "La propiedad DataSet no ha sido asiganda." in
// record-level mode without dataset, and what the server raises; the
// user's click hands those to AtraparErrores.

#include "data/SDCOMConnection.h"
#include "platform/TClientDataSet.h"

#include <QString>
#include <QToolButton>

#include <string>

class TVNotas : public QToolButton {

public:
    explicit TVNotas(QWidget* parent = nullptr);

    plat::TClientDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(plat::TClientDataSet* dataSet);
    data::SDCOMConnection* Servidor() const { return FSERVIDOR; }
    void SetServidor(data::SDCOMConnection* servidor) { FSERVIDOR = servidor; }

    std::string TituloForma;
    std::string Forma;
    std::string Campo;
    std::string Usuario;

    // Opens the notes window and sets the glyph afterwards.
    void Click();
    // Form-level notes of Usuario on Forma.
    bool ExistenNotas();
    // The key of the current record as text, by the field's type.
    std::string TextoLlave() const;

    // "NOTAS" or "NOTASB".
    const QString& Glifo() const { return glifo_; }

    // Drawn in place of the original bitmaps.
    static QPixmap Imagen(const QString& nombre);

private:
    void ponerGlifo(const QString& nombre);
    void seguirDataSet(plat::TClientDataSet& ds, const plat::TClientDataSet::DataSetEvent& propio);
    int32_t contar(const std::string& campo, const std::string& tema, const std::string& alias);

    data::SDCOMConnection* FSERVIDOR = nullptr;
    plat::TClientDataSet* FDataSet = nullptr;
    plat::TClientDataSet::DataSetEvent FDataSetAfterScroll;
    plat::TClientDataSet::DataSetEvent FDataSetAfterPost;
    QString glifo_;
};
