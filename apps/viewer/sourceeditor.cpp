#include "sourceeditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

SourceEditor::SourceEditor(const Source& source, QWidget* parent)
    : QDialog(parent)
    , name(new QLineEdit(source.name, this))
    , address(new QLineEdit(source.url, this))
    , transport(new QComboBox(this))
    , captureFormat(new QComboBox(this))
    , buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(source.isEmpty() ? tr("Add source") : tr("Edit source"));
    setMinimumWidth(520);
    name->setObjectName("name");
    name->setPlaceholderText(tr("made from the address"));
    address->setObjectName("address");
    address->setPlaceholderText("rtsp://user:password@192.168.1.64/stream");
    transport->setObjectName("transport");
    transport->addItems({"tcp", "udp"});
    transport->setCurrentText(source.transport);
    captureFormat->setObjectName("captureFormat");
    captureFormat->setEditable(true);
    captureFormat->addItems({QString(), "v4l2", "dshow", "lavfi"});
    captureFormat->setCurrentText(source.captureFormat);
    captureFormat->setToolTip(tr("For capture devices, whose address is name|size|rate; empty for cameras"));

    auto* browseButton = new QPushButton(tr("File…"), this);
    connect(browseButton, &QPushButton::clicked, this, &SourceEditor::browse);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(address, 1);
    addressRow->addWidget(browseButton);

    auto* form = new QFormLayout(this);
    form->addRow(tr("Address"), addressRow);
    form->addRow(tr("Name"), name);
    form->addRow(tr("Transport"), transport);
    form->addRow(tr("Capture format"), captureFormat);
    form->addRow(buttons);

    connect(address, &QLineEdit::textChanged, this, &SourceEditor::checkInput);
    connect(buttons, &QDialogButtonBox::accepted, this, &SourceEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SourceEditor::reject);
    address->setFocus();
    checkInput();
}

Source SourceEditor::source() const
{
    Source source;
    source.name = name->text().trimmed();
    source.url = address->text().trimmed();
    source.transport = transport->currentText();
    source.captureFormat = captureFormat->currentText().trimmed();
    return source;
}

void SourceEditor::browse()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Choose a file"), address->text());
    if (!file.isEmpty())
        address->setText(file);
}

void SourceEditor::checkInput()
{
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!address->text().trimmed().isEmpty());
}
