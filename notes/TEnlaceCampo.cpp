/*
 * Ties one Qt control to one field in both directions. A factory builds the link, gives it a
 * mostrar_ closure that copies the field into that kind of control, connects the control's user
 * signal to escribir and shows the field once. A change in the dataset runs mostrar_. A user's
 * edit runs escribir, which stores the text and then runs mostrar_ again, while escribiendo_ keeps
 * the dataset's notifications from refreshing the control halfway.
 */
#include "notes/TEnlaceCampo.h"

#include "qbe/qt/ManejadorErrores.h"

#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {

QString mostrado(const plat::TField* f)
{
    // Display text, as the line edits show it; the other controls compare or show the stored text
    // that valor returns.
    return f && !f->IsNull() ? QString::fromStdString(f->DisplayText()) : QString();
}

std::string valor(const plat::TField* f) { return f && !f->IsNull() ? f->AsString() : std::string(); }

}  // namespace

TEnlaceCampo::TEnlaceCampo(QWidget* control, TDataSource* fuente, std::string campo)
    : QObject(control), control_(control)
{
    link_.SetFieldName(std::move(campo));
    // While the constructor runs mostrar_ is still empty, so a notification raised by
    // SetDataSource is dropped; the factory shows the field itself afterwards.
    link_.OnDataChange = [this] {
        if (!escribiendo_ && mostrar_)
            mostrar_();
    };
    link_.SetDataSource(fuente);
}

void TEnlaceCampo::escribir(const std::string& texto)
{
    if (escribiendo_)
        return;
    escribiendo_ = true;
    AtraparErrores(control_, [&] {
        try {
            if (link_.Edit() && link_.Field()) {
                if (texto.empty())
                    link_.Field()->Clear();
                else
                    link_.Field()->SetAsString(texto);
            }
        } catch (...) {
            escribiendo_ = false;
            // The control is back on the field's value before the error reaches AtraparErrores.
            mostrar_();
            throw;
        }
    });
    escribiendo_ = false;
    mostrar_();
}

TEnlaceCampo* TEnlaceCampo::Texto(QLineEdit* edit, TDataSource* fuente, std::string campo)
{
    auto* e = new TEnlaceCampo(edit, fuente, std::move(campo));
    e->mostrar_ = [e, edit] {
        const QString texto = mostrado(e->Field());
        // Setting equal text would still move the cursor to the end while the user types.
        if (edit->text() != texto)
            edit->setText(texto);
    };
    // textEdited comes from the user's typing and not from setText, so showing a record writes
    // nothing back.
    QObject::connect(edit, &QLineEdit::textEdited, e, [e](const QString& t) { e->escribir(t.toStdString()); });
    e->mostrar_();
    return e;
}

TEnlaceCampo* TEnlaceCampo::Memo(QPlainTextEdit* memo, TDataSource* fuente, std::string campo)
{
    auto* e = new TEnlaceCampo(memo, fuente, std::move(campo));
    e->mostrar_ = [e, memo] {
        const QString texto = QString::fromStdString(valor(e->Field()));
        if (memo->toPlainText() != texto)
            memo->setPlainText(texto);
    };
    // textChanged also fires for setPlainText, so the focus and the flag are what tell typing from
    // a refresh.
    QObject::connect(memo, &QPlainTextEdit::textChanged, e, [e, memo] {
        if (!e->escribiendo_ && memo->hasFocus())
            e->escribir(memo->toPlainText().toStdString());
    });
    e->mostrar_();
    return e;
}

TEnlaceCampo* TEnlaceCampo::Casilla(QCheckBox* casilla, TDataSource* fuente, std::string campo, std::string si,
                                    std::string no)
{
    auto* e = new TEnlaceCampo(casilla, fuente, std::move(campo));
    e->mostrar_ = [e, casilla, si] { casilla->setChecked(valor(e->Field()) == si); };
    QObject::connect(casilla, &QCheckBox::clicked, e, [e, si, no](bool marcada) { e->escribir(marcada ? si : no); });
    e->mostrar_();
    return e;
}

TEnlaceCampo* TEnlaceCampo::Opciones(QWidget* grupo, std::vector<std::pair<QRadioButton*, std::string>> opciones,
                                     TDataSource* fuente, std::string campo)
{
    auto* e = new TEnlaceCampo(grupo, fuente, std::move(campo));
    e->mostrar_ = [e, opciones] {
        const std::string actual = valor(e->Field());
        for (const auto& [boton, v] : opciones) {
            // Qt keeps one button of an exclusive group checked. Lifting that lets a null field,
            // whose value matches neither "G" nor "U", leave both unchecked.
            boton->setAutoExclusive(false);
            boton->setChecked(v == actual);
            boton->setAutoExclusive(true);
        }
    };
    for (const auto& [boton, v] : opciones)
        QObject::connect(boton, &QRadioButton::clicked, e, [e, elegido = v] { e->escribir(elegido); });
    e->mostrar_();
    return e;
}

TEnlaceCampo* TEnlaceCampo::Lista(QComboBox* lista, TDataSource* fuente, std::string campo)
{
    auto* e = new TEnlaceCampo(lista, fuente, std::move(campo));
    e->mostrar_ = [e, lista] {
        // An unknown code gives index -1, which shows no selection.
        lista->setCurrentIndex(lista->findData(QString::fromStdString(plat::Trim(valor(e->Field())))));
    };
    QObject::connect(lista, &QComboBox::activated, e,
                     [e, lista](int i) { e->escribir(lista->itemData(i).toString().toStdString()); });
    e->mostrar_();
    return e;
}
