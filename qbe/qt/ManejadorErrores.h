#pragma once
// Where errors raised by a control's own event handling end up. Qt must not
// unwind through its event loop, so a control runs its user-triggered work
// through AtraparErrores, which hands the exception to the installed handler
// (the module routes it to its main form's error display); without one a
// critical message box shows its Spanish message.

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// error: null for an exception that is no std::exception.
using ManejadorErrores = std::function<void(QWidget* origen, const std::exception* error)>;

// Replaces the handler for the whole process; an empty one restores the box.
void EstablecerManejadorErrores(ManejadorErrores handler);

// The error's message; "Error desconocido" for null.
QString ErrorText(const std::exception* error);

// Runs action; an exception it raises goes to the handler and stops there.
void AtraparErrores(QWidget* origen, const std::function<void()>& action);
