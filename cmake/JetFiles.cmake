# velistra_jet_file(<output .mdb> <text description>)
# Builds a Jet 4.0 database from a plain-text table description with our own writer.
# Returns nothing; add the output to a custom target to have it built.
function(velistra_jet_file output source)
  add_custom_command(
    OUTPUT ${output}
    COMMAND $<TARGET_FILE:jetwrite> ${source} ${output}
    DEPENDS jetwrite ${source}
    COMMENT "Writing Jet 4.0 file ${output}"
    VERBATIM)
endfunction()
