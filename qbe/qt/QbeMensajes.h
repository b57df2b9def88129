#pragma once
// The questions the query-by-example dialog asks before it closes. The
// standard answers come from message boxes with an empty caption; tests
// answer without a screen. The dialog does not own the object it is given.

#include <QString>

class QWidget;

class QbeMensajes {
public:
    virtual ~QbeMensajes() = default;
    // Warning icon, OK button.
    virtual void Advertir(QWidget* parent, const QString& mensaje) = 0;
    // Question icon, Yes and No buttons; true for Yes.
    virtual bool Preguntar(QWidget* parent, const QString& mensaje) = 0;
};

// The message boxes.
QbeMensajes& QbeMensajesEstandar();
