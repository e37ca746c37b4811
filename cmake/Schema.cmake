# gulpo_schema(NAME TABLE_DIR WRITER): runs the schema generator on the table
# files (*.txt) of TABLE_DIR into <build>/Generated/NAME, included as
# "NAME/file.h" from <build>/Generated. Sets NAME_SOURCES (the classes,
# blocks, class table and registries), NAME_WRITER (the world-script
# writer's half of the schema, the variable WRITER) and NAME_REPORT (the
# listed values that differ from the computed ones), and the target
# NAME_generated that targets using them depend on.
function(gulpo_schema name tableDir writer)
  file(GLOB tables CONFIGURE_DEPENDS ${tableDir}/*.txt)
  set(out ${PROJECT_BINARY_DIR}/Generated/${name})
  # As many class and block sources as schemagen spreads them over.
  set(sources ${out}/fEntityClasses1.cpp ${out}/fEntityClasses2.cpp ${out}/fEntityClasses3.cpp
              ${out}/fEntityClasses4.cpp ${out}/fEntityClasses5.cpp ${out}/fEntityClasses6.cpp
              ${out}/fEntityClassTable.cpp ${out}/fScriptBlocks1.cpp
              ${out}/fScriptBlocks2.cpp ${out}/fScriptBlocks3.cpp ${out}/fScriptBlocks4.cpp
              ${out}/fScriptRegistries.cpp)
  set(headers ${out}/fEntityClasses.h ${out}/fScriptBlocks.h ${out}/fScriptHandlers.h ${out}/fFirstSettings.h)
  add_custom_command(OUTPUT ${sources} ${headers} ${out}/${writer}.cpp ${out}/schemaReport.txt
                     COMMAND schemagen_program --out ${out} --writer ${writer} --report ${out}/schemaReport.txt
                             ${tables}
                     DEPENDS schemagen_program ${tables}
                     COMMENT "Generating the ${name} schema")
  add_custom_target(${name}_generated DEPENDS ${sources} ${headers} ${out}/${writer}.cpp)
  set(${name}_SOURCES ${sources} PARENT_SCOPE)
  set(${name}_WRITER ${out}/${writer}.cpp PARENT_SCOPE)
  set(${name}_REPORT ${out}/schemaReport.txt PARENT_SCOPE)
endfunction()
