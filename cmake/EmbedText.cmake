# dovrel_embed_text(<file> <symbol> <out-var>): generates a source file that defines
# `const std::string_view dovrel::embedded::<symbol>` holding the file's bytes, rebuilt when the
# file changes. The text is written as a byte array, so no content can break the literal.
set(DOVREL_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedTextFile.cmake")

function(dovrel_embed_text file symbol out_var)
    set(input "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    set(output "${DOVREL_GENERATED_DIR}/embedded/${symbol}.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
                -DSOURCE_NAME=${file}
                -P "${DOVREL_EMBED_SCRIPT}"
        DEPENDS "${input}" "${DOVREL_EMBED_SCRIPT}"
        COMMENT "Embedding ${file}")
    set(${out_var} "${output}" PARENT_SCOPE)
endfunction()
