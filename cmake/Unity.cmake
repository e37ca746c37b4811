# With GULPO_UNITY, a target's source files are compiled GULPO_UNITY_BATCH at a
# time as one, each batch from one folder in name order: a new file only moves
# the batches of its own folder. Files of one batch share their file-local
# names, so two of them must not define the same one: a file that has to is
# listed below and compiled alone. So are generated files and files with
# compile options of their own. A target that sets UNITY_BUILD OFF keeps
# each file alone. A batch that does not compile as one (a new file clashing
# with another) is compiled file by file instead (cmake/unityCompile), which
# says so: the file then belongs in the list.

# Files compiled alone, with the file-local names another file of their
# folder defines too.
set(GULPO_UNITY_ALONE
  Game/Cameras/FP_CHintCameraReset.cpp                                        # CurrentWorld
  Game/Cameras/FP_CHintCameraUpdate.cpp                                       # g_FP_HINTCAM_LERPFACTOR_REF_VERT
  Game/Characters/CPropGulpo.cpp                                              # kHintCameraLedgeFlag kSharedPackage kActorAlwaysDirty
  Game/Characters/CPropGulpoActions.cpp                                       # CONTROL_JUMP CONTROL_LEDGEJUMP CONTROL_LEDGEDROP
  Game/Characters/CPropMekko.cpp                                              # kNodeFlagRender kActorAlwaysDirty PressedControl
  Game/Characters/CPropMoxa.cpp                                               # PressedControl
  Game/Dialogue/CCutsceneManager.cpp                                          # Game
  Game/Dialogue/CCutsceneSpeech.cpp                                           # Music
  Game/Dialogue/CSpeechManager.cpp                                            # Hud
  Game/Enemies/CEndBossPounceLaunch.cpp                                       # kDefaultBlend Crc
  Game/Enemies/CMidBossLaser.cpp                                              # kDegrees Crc
  Game/Enemies/CMidBossSpawn.cpp                                              # Boss
  Game/Enemies/CMidGameBossCrystalEffect.cpp                                  # kSoundMinRange kLoopFlags
  Game/Enemies/CMidGameBossTurretInfo.cpp                                     # Enabled PlaceAt
  Game/Enemies/CPropBoss.cpp                                                  # kSoundMinRange
  Game/Enemies/CPropEndGameBoss.cpp                                           # kCameraGain Cameras
  Game/Enemies/CPropEndGameBossRockets.cpp                                    # kNearRange kLoopFlags kCameraGain
  Game/Enemies/CPropMidGameBoss.cpp                                           # kLoopFlags
  Game/FrontEnd/CComponent_Museum.cpp                                         # CHILD_OPAQUE Game
  Game/MiniGames/C2DGulpoFrontend.cpp                                         # kRow kHeroStartX kGhostStartX
  Game/MiniGames/CPropRaceFiend.cpp                                           # Crc
  Game/MiniGames/CPropRaceGhost.cpp                                           # kActorAlwaysDirty
  Game/FrontEnd/CComponent_LevelSelect.cpp                                    # CHILD_OPAQUE Game Manager
  Game/FrontEnd/CComponent_QuickMenu.cpp                                      # Game Manager
  Game/FrontEnd/CComponent_Shop.cpp                                           # Game
  Game/FrontEnd/CComponent_Timeline.cpp                                       # CHILD_OPAQUE
  Game/FrontEnd/CComponent_Zovudezorez.cpp                                    # PADLAYOUT_SCREEN Game Manager
  Game/FrontEnd/CFrontEnd_Component.cpp                                       # Manager
  Game/FrontEnd/CMeshScrollBox.cpp                                            # ICON_SIZES
  Game/MiniGames/CMazeManager.cpp                                             # Game
  Game/MiniGames/CMazeManagerPlay.cpp                                         # Hud
  Game/MiniGames/CPropMazeMunDotRobot.cpp                                     # kOnTile kTurnSpeed
  Korba/Common/Src/bActor/bAnimTreeUpdate.cpp                                 # bConjugate
  Korba/Common/Src/bCollision/bCollideCylinder.cpp                            # kUp
  Korba/Common/Src/bCollision/bCollideMeshFirst.cpp                           # bPlaced
  Korba/Common/Src/bCollision/bCollisionMeshPlace.cpp                         # bPlaced
  Korba/Common/Src/bCollision/bCollisionSpaceNodes.cpp                        # bAllocate
  Korba/Common/Src/bCollision/bSimulation/bBodyMotion.cpp                     # bAsleep
  Korba/Common/Src/bCollision/bSimulation/bSimulationContacts.cpp             # bDynamic
  Korba/Common/Src/bCollision/bSimulation/bSimulationJointUpdate.cpp          # bIsAwake
  Korba/Common/Src/bCollision/bSimulation/bSimulationResponse.cpp             # bDynamic
  Korba/Common/Src/bCollision/bSimulation/bSystemAnim.cpp                     # bAnimated
  Korba/Common/Src/bCollision/bSimulation/bSystemMembership.cpp               # JOINTMASK
  Korba/Common/Src/bCollision/bSimulation/bSystemPlace.cpp                    # bAnimated
  Korba/Common/Src/bDisplay/bTextureFrame.cpp                                 # BALLOC_DISPLAY
  Korba/Common/Src/bDisplay/bTextureLoad.cpp                                  # BALLOC_DISPLAY
  Korba/Common/Src/bKernel/bReset.cpp                                         # BDISKERROR_FATAL
  Platform/Src/graphics/gxSpan.cpp                                            # foreach_target
  Platform/Src/graphics/gxSpanAlways.cpp                                      # foreach_target
  Platform/Src/graphics/gxSpanEqual.cpp                                       # foreach_target
  Platform/Src/graphics/gxSpanGreater.cpp                                     # foreach_target
  Platform/Src/graphics/gxSpanLess.cpp                                        # foreach_target
  VuntoEngine/Common/Src/frRuntime/CFWorldNodeRoom.cpp                        # fReadColour
  VuntoEngine/Common/Src/frRuntime/CFWorldNodeStringOverlayLayout.cpp         # FPI
  VuntoEngine/Common/Src/frRuntime/CFWorldNodeTextureOverlay.cpp              # FPI
  VuntoEngine/Common/Src/frRuntime/CFWorldSectorVisibility.cpp                # FNODEPOLL_RENDERPASSES
  benchmarks/bCollisionBench.cpp                                              # Queries
  benchmarks/bPairSearchBench.cpp                                             # kSubStep
  benchmarks/bSimulationBench.cpp                                             # kSubStep
  benchmarks/bSimulationContactBench.cpp                                      # kSubStep
  benchmarks/bSystemBench.cpp                                                 # kSubStep
  benchmarks/feActorResourceBench.cpp                                         # kNodes
  benchmarks/feLoopBench.cpp                                                  # Discard
  benchmarks/fePackageBench.cpp                                               # Discard
  benchmarks/frWorldModeBench.cpp                                             # kNodes
  benchmarks/frWorldNodeBench.cpp                                             # kNodes BenchWorld
  benchmarks/gSplineBench.cpp                                                 # kPositions
  benchmarks/frWorldRenderBench.cpp                                           # kNodes
  benchmarks/gCheckpointBench.cpp                                             # kSectors BenchWorld
  benchmarks/gScriptConditionBench.cpp                                        # kKinds Level
  benchmarks/viFrameDumpBench.cpp                                             # kFrames
  tests/Game/Cameras/HintCameraLevelTest.cpp                                  # kFloor kBlack
  tests/Game/DemoClothYardTest.cpp                                            # MakeCloth
  tests/Game/DemoWorldTest.cpp                                                # gFrames
  tests/Game/Framework/Modes/LevelSelectRunTest.cpp                           # kFrames SFrame g_frames
  tests/Korba/Common/Src/bActor/bActorBuilderTest.cpp                         # gltf
  tests/Korba/Common/Src/bCollision/bCollide2DSweptTest.cpp                   # Point
  tests/Korba/Common/Src/bCollision/bCollide2DTest.cpp                        # Seg Circle
  tests/Korba/Common/Src/bCollision/bCollideSphereTest.cpp                    # kUp
  tests/Korba/Common/Src/bCollision/bCollideTriangleTest.cpp                  # kFloor kUp
  tests/Korba/Common/Src/bCollision/bCollisionMeshTest.cpp                    # Visit Record
  tests/Korba/Common/Src/bCollision/bCollisionSpacePairsTest.cpp               # Reports
  tests/Korba/Common/Src/bCollision/bSimulation/bSimulationCollisionTest.cpp  # gCalls
  tests/Korba/Common/Src/bCollision/bSimulation/bSimulationStepTest.cpp       # kH
  tests/Korba/Common/Src/bDisplay/bTextureFormatsTest.cpp                     # Word
  tests/Korba/Common/Src/bDisplay/bTextureTest.cpp                            # CallbackLog
  tests/Platform/graphics/gxVertexTest.cpp                                    # kRed
  tests/Program/BootFramesTest.cpp                                            # kFrames
  tests/Program/CreditsRunTest.cpp                                            # kFrames
  tests/Program/DefaultRunTest.cpp                                            # kFrames
  tests/Program/DemoExitRunTest.cpp                                           # kFrames White
  tests/Program/DemoRoadRunTest.cpp                                           # RoadPixels
  tests/Program/LevelListRunTest.cpp                                          # kFrames
  tests/Program/LevelSelectRunTest.cpp                                        # kFrames
  tests/Program/MuseumRunTest.cpp                                             # kFrames White SPixelCheck
  tests/Program/MusicRunTest.cpp                                              # kRetraceSamples
  tests/Program/PauseRunTest.cpp                                              # kFrames White SPixelCheck
  tests/Program/SoakRunTest.cpp                                               # kFrames
  tests/VuntoEngine/Common/Src/feCore/CFResourceTest.cpp                      # Crc
  tests/VuntoEngine/Common/Src/frRuntime/CFWorldSectorTest.cpp                # gDoomed
  tests/VuntoEngine/Common/Src/frRuntime/frRoomTestEnv.cpp                    # At
  tools/schemagen/schemaEmitScripts.cpp                                       # appendLines sgGenerated
  tools/simd/simdSource.cpp                                                   # floatBits
  tools/worldscript/worldscriptRooms.cpp                                      # wsColour
)

function(gulpo_unity target)
  get_target_property(type ${target} TYPE)
  get_target_property(unity ${target} UNITY_BUILD)
  if(NOT GULPO_UNITY OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR unity STREQUAL "OFF")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(base ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${base})
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${absolute})
    # Generated files are made in the build folder.
    string(FIND ${absolute} ${PROJECT_BINARY_DIR}/ generated)
    if(NOT source MATCHES "\\.(cpp|c)$" OR generated EQUAL 0 OR path IN_LIST GULPO_UNITY_ALONE)
      continue()
    endif()
    get_filename_component(folder ${path} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" folder)
    if(NOT DEFINED count_${folder})
      set(count_${folder} 0)
    endif()
    math(EXPR batch "${count_${folder}} / ${GULPO_UNITY_BATCH}")
    math(EXPR count_${folder} "${count_${folder}} + 1")
    set_source_files_properties(${absolute} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${folder}_${batch})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP
                                             RULE_LAUNCH_COMPILE ${PROJECT_SOURCE_DIR}/cmake/unityCompile)
  # g++ takes the files a unity source includes for headers, and so warns of
  # every test class whose fixture is file-local as if a header defined it.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
