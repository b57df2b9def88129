#pragma once
// The data-aware code combo box: bound to a field of a data source, it shows
// the caption whose code is the field's text (no item when the text is no
// code) and writes the code of the item the user picks back into the field.
//
// The combo owns its captions and codes and its data link, not the data
// source. Picking an item puts the dataset into edit mode when the data
// source edits automatically; when the dataset cannot edit, the field's value
// is shown again. The code is written at once, so a post from anywhere sees
// it; Escape puts the field's value from before the first pick back. Errors
// of the field (a text it rejects) go to AtraparErrores.

#include "qbe/qt/TDataSource.h"

#include <QComboBox>
#include <QStringList>

#include <memory>

class TFieldDataLink;
namespace plat {
class TField;
class Variant;
}  // namespace plat

class TDBCmbCodigoBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Codigos READ Codigos WRITE setCodigos)
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)

public:
    explicit TDBCmbCodigoBox(QWidget* parent = nullptr);
    ~TDBCmbCodigoBox() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    QString DataField() const;
    void SetDataField(const QString& name);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    plat::TField* Field() const;

    // Assigning either list copies it and shows the field's value again.
    QStringList Items() const;
    void setItems(const QStringList& items);
    const QStringList& Codigos() const { return codigos_; }
    void setCodigos(const QStringList& codigos);

    // The code of the selected item; empty when none is selected.
    QString CodigoActual() const;
    // The position of a code among Codigos; -1 when empty or absent.
    static int PosicionDeCodigo(const QStringList& codigos, const QString& code);

    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void mostrarCampo();
    void elegido(int index);
    void escribirCodigo();
    void restaurar();
    void actualizarSoloLectura();

    std::unique_ptr<TFieldDataLink> linkPtr_;
    TFieldDataLink& link_;
    QStringList codigos_;
    std::unique_ptr<plat::Variant> original_;  // the field's value before the first pick
};
