/*
 * Ties a control to one field by name, looking the field up again on each request instead of
 * keeping a pointer that could go stale. Changes of source, dataset or field name go through
 * attach, and changes in the data through heard; both end in the control's callbacks.
 */
#include "qbe/qt/TFieldDataLink.h"

TFieldDataLink::TFieldDataLink(QObject* parent) : QObject(parent) {}

void TFieldDataLink::SetDataSource(TDataSource* source)
{
    if (source == dataSource_)
        return;
    disconnect(changes_);
    disconnect(replaced_);
    dataSource_ = source;
    if (dataSource_) {
        changes_ = connect(dataSource_, &TDataSource::DataChange, this,
                           [this](plat::TDataChange change) { heard(change); });
        replaced_ = connect(dataSource_, &TDataSource::DataSetReplaced, this, [this] { attach(); });
        // The QPointer is already null here, so the control is told to show its field again and
        // finds none.
        connect(dataSource_, &QObject::destroyed, this, [this] { attach(); });
    }
    attach();
}

void TFieldDataLink::SetFieldName(std::string name)
{
    fieldName_ = std::move(name);
    attach();
}

plat::TField* TFieldDataLink::Field() const
{
    const TDataSource* source = dataSource_.data();
    plat::TClientDataSet* ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active() || fieldName_.empty())
        return nullptr;
    return ds->FindField(fieldName_);
}

bool TFieldDataLink::Editing() const
{
    const plat::TField* f = Field();
    if (!f)
        return false;
    const plat::TDataSetState s = f->DataSet().State();
    return s == plat::dsEdit || s == plat::dsInsert;
}

bool TFieldDataLink::Edit()
{
    plat::TField* f = Field();
    if (!f || ReadOnly || f->ReadOnly || f->IsCalculated())
        return false;
    const TDataSource* source = dataSource_.data();
    if (!Editing() && source && source->AutoEdit)
        f->DataSet().Edit();
    // The state is asked again, so with AutoEdit off the answer is true just when the dataset was
    // already editing.
    return Editing();
}

void TFieldDataLink::Reset()
{
    // Cleared first, so that OnDataChange already sees Modified() as false.
    modified_ = false;
    if (OnDataChange)
        OnDataChange();
}

// A new data source, dataset or field: whatever was being edited is gone.
void TFieldDataLink::attach()
{
    Reset();
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::heard(plat::TDataChange change)
{
    if (change == plat::TDataChange::StateChanged) {
        if (OnEditingChange)
            OnEditingChange();
        // Entering edit mode changes no value, so the control is not asked to show the field
        // again, which could overwrite what the user is typing.
        return;
    }
    if (change == plat::TDataChange::DataSetChanged && OnEditingChange)
        OnEditingChange();  // a post or cancel ends editing with this change
    if (change == plat::TDataChange::DataSetChanged || change == plat::TDataChange::Scrolled)
        modified_ = false;
    if (OnDataChange)
        OnDataChange();
}
