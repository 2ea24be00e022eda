# Writes a stored form (a .vfm text) into a C++ source as one character array, so that
# the program carries its forms: cmake -DINPUT=x.vfm -DOUTPUT=x.cpp -DSYMBOL=name -P this
file(READ ${INPUT} text)
string(FIND "${text}" ")VFM\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the closing mark of the raw string")
endif()
file(WRITE ${OUTPUT} "// Made from ${INPUT}; edit that file.\nextern const char ${SYMBOL}[];\nconst char ${SYMBOL}[] = R\"VFM(${text})VFM\";\n")
