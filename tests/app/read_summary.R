# Reads a summary as the README tells R users to: a CSV with base R and with readr, a workbook
# with readxl; writes every value read, one per line, with its R class, for the Python test to
# compare.
# Rscript read_summary.R SUMMARY.csv excel|rfc4180 OUT.csv
# Rscript read_summary.R SUMMARY.xlsx xlsx OUT.csv
args <- commandArgs(trailingOnly = TRUE)
file <- args[1]
excel <- args[2] == "excel"
texts <- c(code = "character", name = "character", program_version = "character", operator = "character")

read <- list()
if (args[2] == "xlsx") {
  if (requireNamespace("readxl", quietly = TRUE)) {
    read$readxl <- as.data.frame(readxl::read_excel(file, trim_ws = FALSE, guess_max = 1e6))
  }
} else if (excel) {
  read$R <- read.csv2(file, fileEncoding = "UTF-8-BOM", colClasses = texts, na.strings = "")
} else {
  read$R <- read.csv(file, encoding = "UTF-8", colClasses = texts, na.strings = "")
}
if (args[2] != "xlsx" && requireNamespace("readr", quietly = TRUE)) {
  types <- readr::cols(code = readr::col_character(), name = readr::col_character(),
                       program_version = readr::col_character(), operator = readr::col_character())
  read$readr <- as.data.frame(if (excel) {
    readr::read_csv2(file, col_types = types, na = "", trim_ws = FALSE)
  } else {
    readr::read_csv(file, col_types = types, na = "", trim_ws = FALSE)
  })
}

values <- do.call(rbind, lapply(names(read), function(reader) {
  table <- read[[reader]]
  do.call(rbind, lapply(names(table), function(column) {
    x <- table[[column]]
    shown <- if (inherits(x, "POSIXct")) {
      format(x, "%Y-%m-%dT%H:%M:%OS3", tz = "UTC")
    } else if (is.double(x)) {
      sprintf("%.17g", x)
    } else {
      as.character(x)
    }
    data.frame(reader = reader, row = seq_along(x), column = column, class = class(x)[1],
               value = ifelse(is.na(x), "", shown), missing = is.na(x))
  }))
}))
write.csv(values, args[3], row.names = FALSE, fileEncoding = "UTF-8")
