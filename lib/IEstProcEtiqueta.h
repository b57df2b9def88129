#pragma once
// One text label of a process's state display (step, employee, elapsed
// time, counter). The forms layer implements it over its label; the
// display does not own it, and it must outlive its use. Never raises.

#include <string>

class IEstProcEtiqueta {
public:
    virtual ~IEstProcEtiqueta() = default;
    virtual void SetCaption(const std::string& texto) = 0;
};
