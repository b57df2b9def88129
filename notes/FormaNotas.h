#pragma once
// The notes of the current record as the report forms reach them.
// NotasForma implements it and the module's objects install it; with none
// installed there are no notes and the notes button does nothing. Not
// owned by the form; implementations may raise (the error reaches the
// module's error display).

class IFormaNotas {
public:
    virtual ~IFormaNotas() = default;
    virtual bool TieneNotas() = 0;
    virtual void Mostrar() = 0;
};
