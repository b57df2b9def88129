/*
 * Relays a dataset's changes as a Qt signal through one observer, which SetDataSet takes off the
 * old dataset before registering on the new one; the destructor detaches by setting null.
 */
#include "qbe/qt/TDataSource.h"

#include "platform/TClientDataSet.h"

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(plat::TClientDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->RemoveDataObserver(observer_);
    dataSet_ = dataSet;
    observer_ = -1;
    if (dataSet_)
        observer_ = dataSet_->AddDataObserver(
            [this](plat::TClientDataSet&, plat::TDataChange change) { emit DataChange(change); });
    emit DataSetReplaced();
}
