#pragma once
// What a data-aware control holds to show and edit one field of the current
// record of a data source. The control supplies OnDataChange (show the
// field again) and writes the field itself once Edit() has succeeded.
//
// The link owns nothing: it follows its data source through a QPointer and
// forgets it when it is destroyed. Field() is nullptr while there is no
// data source, no dataset, the dataset is closed or has no such field.

#include "qbe/qt/TDataSource.h"

#include "platform/TClientDataSet.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class TFieldDataLink : public QObject {
public:
    explicit TFieldDataLink(QObject* parent = nullptr);

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(std::string name);
    plat::TField* Field() const;

    bool ReadOnly = false;

    // The dataset is in edit or insert mode (on any record: it has one).
    bool Editing() const;
    // True when the field may be changed now, putting the dataset into edit
    // mode first when the data source edits automatically.
    bool Edit();
    // The control changed the field: Reset() then shows it again.
    void SetModified(bool modified) { modified_ = modified; }
    bool Modified() const { return modified_; }
    // Shows the field's value again and forgets the modification.
    void Reset();

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;

private:
    void attach();
    void heard(plat::TDataChange change);

    QPointer<TDataSource> dataSource_;
    QMetaObject::Connection changes_, replaced_;
    std::string fieldName_;
    bool modified_ = false;
};
