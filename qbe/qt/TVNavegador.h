#pragma once
// The record navigator with the suite's glyphs and Spanish hints: twelve
// buttons (first ... cancel updates) that move through and edit the dataset
// of a data source, enabled as the dataset's state allows. Each button is
// 24 x 18, placed left to right at 24-pixel steps among the visible ones;
// its glyph is the image "dbn_<name>" (names without regard to case), which
// only the first ten buttons have.
//
// The navigator owns its buttons, not the data source. BtnClick raises what
// the dataset raises; a press of the user hands it to AtraparErrores.

#include "qbe/qt/TDataSource.h"

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QToolButton;

class TVNavegador : public QWidget {
    Q_OBJECT

public:
    enum TNavigateBtn {
        nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete,
        nbEdit, nbPost, nbCancel, nbRefresh, nbApplyUpdates, nbCancelUpdates
    };
    static constexpr int kBotones = 12;

    explicit TVNavegador(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);

    // One hint per button, in button order; a missing one leaves no hint.
    QStringList Hints() const { return hints_; }
    void SetHints(const QStringList& hints);
    void SetVisibleButtons(const std::vector<TNavigateBtn>& visible);
    void SetFlat(bool flat);
    bool ConfirmDelete = true;
    // Asks before a delete when ConfirmDelete is on; tests answer for the user.
    std::function<bool(QWidget* parent)> ConfirmarBorrado;

    QToolButton& Boton(TNavigateBtn button) const { return *botones_[button]; }
    void BtnClick(TNavigateBtn button);

    static QString NombreBoton(TNavigateBtn button);  // "PRIMERO" ...
    static QString HintBoton(TNavigateBtn button);    // "Primer Registro" ...
    // The image named "dbn_<name>"; a null icon when there is none.
    static QIcon Glifo(const QString& nombre);

signals:
    // After a button's action ran.
    void OnClick(TNavigateBtn button);

private:
    void colocar();
    void actualizar();

    std::array<QToolButton*, kBotones> botones_{};
    QPointer<TDataSource> dataSource_;
    QMetaObject::Connection changes_;
    QStringList hints_;
};
