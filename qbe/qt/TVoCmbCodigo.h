#pragma once
// A combo box whose item i shows Items[i] and stands for Codigos[i]; the
// hosting form reads Codigos()[ItemIndex()] (or CodigoActual()) itself.
// Everything else is the plain combo box. The combo owns its copy of the
// codes; nothing here raises.

#include <QComboBox>
#include <QStringList>

class TVoCmbCodigo : public QComboBox {
    Q_OBJECT
    // Named for the .ui files: uic calls setCodigos.
    Q_PROPERTY(QStringList Codigos READ Codigos WRITE setCodigos)

public:
    explicit TVoCmbCodigo(QWidget* parent = nullptr);

    const QStringList& Codigos() const { return codigos_; }
    void setCodigos(const QStringList& codigos) { codigos_ = codigos; }
    QStringList& CodigosEditables() { return codigos_; }

    // The captions, replacing the current items.
    void SetItems(const QStringList& items);
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
    // The code of the selected item; empty without one or past the codes.
    QString CodigoActual() const;

private:
    QStringList codigos_;
};
