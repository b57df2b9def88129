#pragma once
// The link between a dataset and the data-aware controls of a form: it
// watches the dataset's data observers and passes every change on as a Qt
// signal, so controls follow the dataset without each one registering.
//
// The data source does not own its dataset. The dataset must outlive it or
// be taken off it first (SetDataSet(nullptr)). Controls keep a QPointer to
// it and forget it when it is destroyed.

#include <QObject>

#include <cstdint>

// Declared here, not included: moc cannot read the platform's headers.
namespace plat {
class TClientDataSet;
enum class TDataChange : uint8_t;
}  // namespace plat

class TDataSource : public QObject {
    Q_OBJECT

public:
    explicit TDataSource(QObject* parent = nullptr);
    ~TDataSource() override;

    plat::TClientDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(plat::TClientDataSet* dataSet);

    // Controls put the dataset into edit mode themselves when this is on.
    bool AutoEdit = true;

signals:
    void DataChange(plat::TDataChange change);
    void DataSetReplaced();

private:
    plat::TClientDataSet* dataSet_ = nullptr;
    int observer_ = -1;
};
