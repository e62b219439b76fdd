exports.radicalListWithMeaning = {
"一":"one",
"乙":"second",
"子":"child",
"干":"dry",
"水":"water",
"氵":"water",
"氺":"water",
"言":"speech",
"讠":"speech",
"龠":"flute"
}
