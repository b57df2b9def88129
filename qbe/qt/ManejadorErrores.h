#pragma once
// Where errors raised by a control's own event handling end up. Qt must not
// unwind through its event loop, so a control runs its user-triggered work
// through AtraparErrores, which hands any exception's Spanish message to the
// installed handler (a form routes it to its error display); without one a
// critical message box shows it.

#include <QString>

#include <functional>

class QWidget;

using ManejadorErrores = std::function<void(QWidget* origen, const QString& mensaje)>;

// Replaces the handler for the whole process; an empty one restores the box.
void EstablecerManejadorErrores(ManejadorErrores handler);

// Runs action; an exception it raises goes to the handler and stops there.
void AtraparErrores(QWidget* origen, const std::function<void()>& action);
