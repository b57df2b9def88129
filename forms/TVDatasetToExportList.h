#pragma once
// The datasets registered for export with detail, with their titles and
// the statement each had when it was registered. The list does not own the
// datasets; they must outlive their entry. User-interface thread only.

#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <functional>
#include <string>
#include <vector>

struct TVDatasetToExportItem {
    std::string Titulo;
    plat::TClientDataSet* DataSet = nullptr;
    std::string SQLInicial;
    std::function<void()> OnBeforeExport;
};

class TVDatasetToExportList {
public:
    // The new index; 0 without adding when the dataset is already there.
    int Add(plat::TClientDataSet& aDataset, const std::string& aTitulo, std::function<void()> aOnBeforeExport)
    {
        if (IndexOf(aDataset) >= 0)
            return 0;
        FItems.push_back({plat::Trim(aTitulo), &aDataset, plat::Trim(aDataset.CommandText()),
                          std::move(aOnBeforeExport)});
        return static_cast<int>(FItems.size()) - 1;
    }
    int IndexOf(const plat::TClientDataSet& aDataset) const
    {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].DataSet == &aDataset)
                return static_cast<int>(i);
        return -1;
    }
    void Remove(const plat::TClientDataSet& aDataset)
    {
        const int i = IndexOf(aDataset);
        if (i >= 0)
            FItems.erase(FItems.begin() + i);
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    const TVDatasetToExportItem& Items(int i) const { return FItems.at(static_cast<std::size_t>(i)); }

    // The non-blank extra texts, then every title, all trimmed.
    std::vector<std::string> Titulos(const std::vector<std::string>& extras = {}) const
    {
        std::vector<std::string> titulos;
        for (const std::string& extra : extras)
            if (!plat::Trim(extra).empty())
                titulos.push_back(plat::Trim(extra));
        for (const TVDatasetToExportItem& item : FItems)
            titulos.push_back(item.Titulo);
        return titulos;
    }

private:
    std::vector<TVDatasetToExportItem> FItems;
};
