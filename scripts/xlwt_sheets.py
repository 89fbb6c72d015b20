# What the spreadsheet fixture scripts share: the vCard columns of a batch
# sheet in their order, and one sheet written with python3-xlwt.
import xlwt

VCARD_COLUMNS = ["filename", "eMail", "firstName", "prefix", "suffix", "lastName", "jobTitle",
                 "telWork", "telHome", "fax", "mobile", "organisation", "website", "postBox",
                 "extendedAddress", "street", "postalCode", "city", "province", "country", "postBox2",
                 "extendedAddress2", "street2", "postalCode2", "city2", "province2", "country2", "note"]


def sheet(path, rows):
    book = xlwt.Workbook(encoding="utf-8")
    ws = book.add_sheet("data")
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is not None:
                ws.write(r, c, v)
    book.save(path)
