#pragma once
// The calendar window of the date button: a borderless, rounded dialog with
// a month calendar, an accept button and an "X" that cancels. GetDate shows
// it modally; the caller owns the form (create, GetDate, destroy).
//
// Nothing raises out of it: a starting text that is no date opens today.

#include <QDate>
#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class VarunoDate;
}

// What a cancelled choice leaves in the text.
inline constexpr const char* kFechaDesconocida = "Unknown";

class TVarunoDate : public QDialog {
    Q_OBJECT

public:
    explicit TVarunoDate(QWidget* owner = nullptr);
    ~TVarunoDate() override;

    // In: the starting date as text in the process's short date format.
    // Out: the chosen date in that format, or "Unknown" when cancelled.
    void GetDate(std::string& text);

    // The calendar's date for a starting text: the text's date, else today.
    static QDate FechaInicial(const std::string& text);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void MnthClndrVarunoDblClick();
    void SpeedButton1Click();
    void MarcarDiasVecinos(int year, int month);
    void Redondear(int ancho, int alto);

    std::unique_ptr<Ui::VarunoDate> ui_;
    std::string fechaInicial_;  // from GetDate to the show handler
};
